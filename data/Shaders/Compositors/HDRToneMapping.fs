#version 450
// Tone mapping by the adapted luminance A:
//   exposure = min(key / max(A, 0.0001), maxExposure)
//   c = rgb * exposure;  out = c / (1 + c), alpha 1
// A flat image of any brightness maps to key / (1 + key) once adapted (within the exposure
// limit); black stays black.
layout(std140, row_major, binding = 1) uniform ToneMap {
    float key;
    float maxExposure;
    vec2 unused;
};
layout(binding = 0) uniform sampler2D inputImage;
layout(binding = 1) uniform sampler2D adaptedLuminance;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 mapped;

void main() {
    float adapted = texture(adaptedLuminance, vec2(0.5)).r;
    float exposure = min(key / max(adapted, 0.0001), maxExposure);
    vec3 c = max(texture(inputImage, uv).rgb, vec3(0.0)) * exposure;
    mapped = vec4(c / (1.0 + c), 1.0);
}
