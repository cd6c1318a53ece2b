#version 450
// Camera motion blur: the pixel's scene point (from the depth target; a cleared depth of 1
// is the far plane) is projected with the previous frame's view-projection; the input is
// averaged over eight samples from the pixel back toward where the point was:
//   motion = (uv - previous uv) * frameScale * strength, samples at uv - motion * i / 7
// On the first frame the previous matrix is the identity, which the pass sends as it is.
layout(std140, row_major, binding = 1) uniform Motion {
    mat4 inverseViewProjection;      // 0
    mat4 previousViewProjection;     // 64
    float frameScale;                // 128: 1/60 s over the frame time
    float strength;                  // 132: the material's
    float maxMotion;                 // 136: the material's, in texture units
    float unused;
};
layout(binding = 0) uniform sampler2D inputImage;
layout(binding = 1) uniform sampler2D depthTarget;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 blurred;

void main() {
    float depth = texture(depthTarget, uv).r;
    vec4 world = inverseViewProjection * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, depth, 1.0);
    vec4 before = previousViewProjection * vec4(world.xyz / world.w, 1.0);
    vec2 motion = vec2(0.0);
    if (before.w > 0.0001) {
        vec2 previous = vec2(before.x / before.w * 0.5 + 0.5, 0.5 - before.y / before.w * 0.5);
        motion = (uv - previous) * frameScale * strength;
        float length2 = dot(motion, motion);
        if (length2 > maxMotion * maxMotion) {
            motion *= maxMotion / sqrt(length2);
        }
    }
    vec4 sum = vec4(0.0);
    for (int i = 0; i < 8; ++i) {
        sum += texture(inputImage, uv - motion * (float(i) / 7.0));
    }
    blurred = sum / 8.0;
}
