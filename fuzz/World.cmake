# World images: the world's checked reader and writer over the engine's transform system, the
# one system the target registers (the factory's name table is stubbed in the target).
set(world ${TALVEK_ROOT}/engine/world)
set(math ${TALVEK_ROOT}/engine/foundation/math)
add_executable(WorldFuzz WorldFuzz.cpp ${world}/World.cpp ${world}/WorldFile.cpp ${world}/WorldConcepts.cpp
  ${world}/EntitySystem.cpp ${world}/EntityHandle.cpp ${world}/Attribute.cpp ${world}/AttributeSerializers.cpp
  ${world}/ConceptBuilder.cpp ${world}/Concept.cpp ${world}/TransformSystem.cpp ${foundation}/templates/HashTable.cpp
  ${foundation}/data/SElement.cpp ${foundation}/threads/SyncPoint.cpp ${foundation}/threads/Semaphore.cpp
  ${foundation}/threads/Thread.cpp
  ${math}/AABB.cpp ${math}/Color.cpp ${math}/Matrix.cpp ${math}/Quaternion.cpp ${math}/Math.cpp ${math}/Vector2.cpp
  ${math}/Vector3.cpp ${math}/Vector4.cpp)
target_link_libraries(WorldFuzz PRIVATE FuzzData)
target_link_options(WorldFuzz PRIVATE -fsanitize=fuzzer,address,undefined)
