#version 450
// What glows: the part of the tone-mapped image above the threshold, rescaled to 0..1:
//   out = max(c - threshold, 0) / (1 - threshold)
layout(std140, row_major, binding = 1) uniform HighPass {
    float threshold;
    float unused1;
    float unused2;
    float unused3;
};
layout(binding = 0) uniform sampler2D toneMapped;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 bright;

void main() {
    vec3 c = texture(toneMapped, uv).rgb;
    bright = vec4(max(c - vec3(threshold), vec3(0.0)) / (1.0 - threshold), 1.0);
}
