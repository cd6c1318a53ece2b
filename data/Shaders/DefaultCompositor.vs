#version 450
// The full-screen quad of a compositor pass: positions already in clip space, texture
// coordinates passed on.
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 texcoord;

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 uv;

void main() {
    uv = texcoord;
    gl_Position = vec4(position, 1.0);
}
