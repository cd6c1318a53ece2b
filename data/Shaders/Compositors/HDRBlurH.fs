#version 450
// A horizontal gaussian blur of nine taps, step apart in texture coordinates (the pass gives
// the step per level), weights 0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216 from the
// centre out.
layout(std140, row_major, binding = 1) uniform Blur {
    float step;
    float unused1;
    float unused2;
    float unused3;
};
layout(binding = 0) uniform sampler2D source;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 blurred;

const float weights[5] = float[](0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216);

void main() {
    vec2 along = vec2(step, 0.0);
    vec3 sum = texture(source, uv).rgb * weights[0];
    for (int i = 1; i < 5; ++i) {
        sum += texture(source, uv + along * float(i)).rgb * weights[i];
        sum += texture(source, uv - along * float(i)).rgb * weights[i];
    }
    blurred = vec4(sum, 1.0);
}
