#version 450
// Static geometry into the G-buffer: position, texture coordinate and the normal turned
// into world space by the inverse transpose of the world matrix.
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 texcoord;
layout(location = 7) in vec3 normal;

layout(std140, row_major, binding = 0) uniform Object {
    mat4 projectionViewWorld;
    mat4 itWorld;
};

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 uv;
layout(location = 1) out vec3 worldNormal;

void main() {
    uv = texcoord;
    worldNormal = (itWorld * vec4(normal, 0.0)).xyz;
    gl_Position = projectionViewWorld * vec4(position, 1.0);
}
