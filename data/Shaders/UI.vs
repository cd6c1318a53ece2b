#version 450
// Screen-space quads of text and sprites: position, texture coordinate and a vertex colour
// with premultiplied alpha.
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 texcoord;
layout(location = 7) in vec4 colour;

layout(std140, row_major, binding = 0) uniform Object {
    mat4 projectionViewWorld;
};

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 uv;
layout(location = 1) out vec4 vertexColour;

void main() {
    uv = texcoord;
    vertexColour = colour;
    gl_Position = projectionViewWorld * vec4(position, 1.0);
}
