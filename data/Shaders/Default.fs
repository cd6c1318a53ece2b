#version 450
// The texture of sampler 0 tinted by the surface colour.
layout(std140, row_major, binding = 1) uniform Surface {
    vec4 tint;
};
layout(binding = 0) uniform sampler2D surfaceTexture;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
    colour = texture(surfaceTexture, uv) * tint;
}
