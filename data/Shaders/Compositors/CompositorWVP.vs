#version 450
// The full-screen quad through a matrix of its own (identity, or a scale that fits a screen
// image into a square target or lays it back), texture coordinates passed on.
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 texcoord;

layout(std140, row_major, binding = 0) uniform Placement {
    mat4 placement;
};

out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) out vec2 uv;

void main() {
    uv = texcoord;
    gl_Position = placement * vec4(position, 1.0);
}
