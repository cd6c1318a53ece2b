# The behaviour-tree loader: the YAML reader, then every node class built, run and saved,
# over the game sources of the tree (the world's tick is stubbed in the target).
set(ai ${TALVEK_ROOT}/game/ai)
add_executable(BehaviorTreeFuzz BehaviorTreeFuzz.cpp
  ${ai}/BehaviorTree.cpp ${ai}/BehaviorTreeNode.cpp ${ai}/CompositeNode.cpp ${ai}/DecoratorNode.cpp
  ${ai}/NodeFactory.cpp ${ai}/ReferenceNode.cpp ${TALVEK_ROOT}/engine/foundation/math/Math.cpp
  ${TALVEK_ROOT}/engine/foundation/templates/HashTable.cpp)
target_link_libraries(BehaviorTreeFuzz PRIVATE FuzzData)
target_link_options(BehaviorTreeFuzz PRIVATE -fsanitize=fuzzer,address,undefined)
