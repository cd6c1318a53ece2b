#version 450
// A shadow caster's depth z / w into the shadow map (1, the clear value, means no caster).
layout(location = 0) out vec4 depth;

void main() {
    depth = vec4(gl_FragCoord.z);
}
