#version 450
// The luminance of the input: L = dot(rgb, (0.2126, 0.7152, 0.0722)); its average is then
// taken by shrinking (bilinear copies) down to 2 x 2.
layout(binding = 0) uniform sampler2D inputImage;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 luminance;

void main() {
    luminance = vec4(dot(texture(inputImage, uv).rgb, vec3(0.2126, 0.7152, 0.0722)));
}
