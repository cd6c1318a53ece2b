#version 450
// A 4 x 4 box blur of the occlusion, texel apart (the pass gives the texel size).
layout(std140, row_major, binding = 1) uniform Blur {
    float texel;
    float unused1;
    float unused2;
    float unused3;
};
layout(binding = 0) uniform sampler2D occlusion;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 blurred;

void main() {
    float sum = 0.0;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            sum += texture(occlusion, uv + (vec2(x, y) - 1.5) * texel).r;
        }
    }
    blurred = vec4(sum / 16.0);
}
