#version 450
// A water surface: its world position goes to the fragment stage, which compares it with the
// scene under it; the texture coordinate is passed on.
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 texcoord;

layout(std140, row_major, binding = 0) uniform Water {
    mat4 projectionViewWorld;     // 0
    mat4 world;                   // 64
    vec4 shallowColor;            // 128
    vec4 deepColor;               // 144
    vec4 surface;                 // 160
    vec4 reserved;                // 176
    mat4 inverseViewProjection;   // 192
    vec2 padding0;                // 256
    vec2 offset0;                 // 264
    vec2 offset1;                 // 272
    vec2 padding1;                // 280
};

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 uv;
layout(location = 1) out vec3 worldPosition;

void main() {
    uv = texcoord;
    worldPosition = (world * vec4(position, 1.0)).xyz;
    gl_Position = projectionViewWorld * vec4(position, 1.0);
}
