#version 450
// Diagnostics panels and graph lines: position and a vertex colour (premultiplied bytes),
// tinted by the panel colour, which panels write at byte 64 of the buffer.
layout(location = 0) in vec3 position;
layout(location = 6) in vec4 vertexColour;

layout(std140, row_major, binding = 0) uniform Panel {
    mat4 projectionViewWorld;
    vec4 panelColour;
};

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec4 colour;

void main() {
    colour = vertexColour * panelColour;
    gl_Position = projectionViewWorld * vec4(position, 1.0);
}
