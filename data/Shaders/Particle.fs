#version 450
// The premultiplied texture of sampler 0 times the particle's colour and the surface tint,
// for blending with One and InvSrcAlpha.
layout(std140, row_major, binding = 1) uniform Surface {
    vec4 tint;
};
layout(binding = 0) uniform sampler2D surfaceTexture;

layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 particleColour;
layout(location = 0) out vec4 colour;

void main() {
    colour = texture(surfaceTexture, uv) * particleColour * tint;
}
