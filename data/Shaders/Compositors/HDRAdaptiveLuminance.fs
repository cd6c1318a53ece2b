#version 450
// The eye's adaptation: the adapted luminance moves toward the measured one,
//   adapted = previous + (measured - previous) * (1 - exp(-frameTime * rate))
// where measured and previous are the means of their 2 x 2 targets (one bilinear sample at
// the centre). On the first frame previous is the measured value itself.
layout(std140, row_major, binding = 1) uniform Adaptation {
    float frameTime;   // seconds, written by the pass
    float rate;        // per second
    vec2 unused;
};
layout(binding = 0) uniform sampler2D measured;
layout(binding = 1) uniform sampler2D previous;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 adapted;

void main() {
    float now = texture(measured, vec2(0.5)).r;
    float before = texture(previous, vec2(0.5)).r;
    adapted = vec4(before + (now - before) * (1.0 - exp(-max(frameTime, 0.0) * rate)));
}
