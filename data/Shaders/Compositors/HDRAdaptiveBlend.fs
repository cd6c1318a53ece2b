#version 450
// The bloom: the four blurred levels (128 .. 16 pixels) summed with the weights below and the
// strength, then eased from the previous frame's bloom:
//   now = strength * (0.2 l0 + 0.3 l1 + 0.5 l2 + l3)   (the wide levels carry the halo)
//   out = previous + (now - previous) * (1 - exp(-frameTime * rate))
layout(std140, row_major, binding = 1) uniform Blend {
    float frameTime;   // seconds, written by the pass
    float rate;        // per second
    float strength;
    float unused;
};
layout(binding = 0) uniform sampler2D level0;
layout(binding = 1) uniform sampler2D level1;
layout(binding = 2) uniform sampler2D level2;
layout(binding = 3) uniform sampler2D level3;
layout(binding = 4) uniform sampler2D previous;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 bloom;

void main() {
    vec3 now = strength * (0.2 * texture(level0, uv).rgb + 0.3 * texture(level1, uv).rgb +
                           0.5 * texture(level2, uv).rgb + texture(level3, uv).rgb);
    vec3 before = texture(previous, uv).rgb;
    bloom = vec4(before + (now - before) * (1.0 - exp(-max(frameTime, 0.0) * rate)), 1.0);
}
