#version 450
// Particle quads and ribbons: position, texture coordinate and the particle's colour, its
// red, green and blue already multiplied by its alpha.
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 texcoord;
layout(location = 7) in vec4 colour;

layout(std140, row_major, binding = 0) uniform Object {
    mat4 projectionViewWorld;
};

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 particleColour;

void main() {
    uv = texcoord;
    particleColour = colour;
    gl_Position = projectionViewWorld * vec4(position, 1.0);
}
