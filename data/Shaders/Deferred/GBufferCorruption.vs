#version 450
// Static geometry into the G-buffer, handing the corruption's offsets and radius (written by
// the CorruptionEffect into this stage's buffer) on to the fragment stage.
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 texcoord;
layout(location = 7) in vec3 normal;

layout(std140, row_major, binding = 0) uniform Object {
    mat4 projectionViewWorld;
    vec2 offsetA;
    vec2 offsetB;
    float radius;
    float padding;
    vec2 padding2;
    mat4 itWorld;
};

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 uv;
layout(location = 1) out vec3 worldNormal;
layout(location = 2) flat out vec4 offsets;
layout(location = 3) flat out float reach;

void main() {
    uv = texcoord;
    worldNormal = (itWorld * vec4(normal, 0.0)).xyz;
    offsets = vec4(offsetA, offsetB);
    reach = radius;
    gl_Position = projectionViewWorld * vec4(position, 1.0);
}
