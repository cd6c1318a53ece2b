#version 450
// A light shaft: the box or capsule it is drawn on, with the ray's colour and its dust's
// scrolling offset (written by the LightRay effect) handed on to the fragment stage.
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 texcoord;

layout(std140, row_major, binding = 0) uniform Object {
    mat4 projectionViewWorld;
    mat4 world;
    mat4 itWorld;
    vec4 rayColour;
    vec2 offset;
    vec2 padding;
};

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 uv;
layout(location = 1) out vec3 local;
layout(location = 2) flat out vec4 colour;
layout(location = 3) flat out vec2 scroll;

void main() {
    uv = texcoord;
    local = position;
    colour = rayColour;
    scroll = offset;
    gl_Position = projectionViewWorld * vec4(position, 1.0);
}
