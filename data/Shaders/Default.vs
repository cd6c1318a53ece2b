#version 450
// Textured geometry in the static model layout: position and first texture coordinate.
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 texcoord;

layout(std140, row_major, binding = 0) uniform Object {
    mat4 projectionViewWorld;
};

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 uv;

void main() {
    uv = texcoord;
    gl_Position = projectionViewWorld * vec4(position, 1.0);
}
