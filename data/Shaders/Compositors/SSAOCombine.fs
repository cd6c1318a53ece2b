#version 450
// The input darkened by the blurred occlusion: rgb * open, alpha kept.
layout(binding = 0) uniform sampler2D inputImage;
layout(binding = 1) uniform sampler2D blurred;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 shaded;

void main() {
    vec4 image = texture(inputImage, uv);
    shaded = vec4(image.rgb * texture(blurred, uv).r, image.a);
}
