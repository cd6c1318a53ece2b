#version 450
// One shadow source over the lit image, multiplied into the lighting pass's output: the
// scene position rebuilt from the depth target is projected into the shadow camera; where
// the shadow map holds a nearer caster, the pixel keeps shadowFactor.x of its light. A map
// texel of 1 (its clear value) holds no caster; points beyond the map's far plane lie
// behind every caster.
//   world = inverseViewProjection * (2u - 1, 1 - 2v, depth, 1), divided by w
//   shadow = (2u - 1, 1 - 2v) of shadowViewProjection * world, depth z
layout(std140, row_major, binding = 1) uniform Shadow {
    mat4 inverseViewProjection;
    mat4 shadowViewProjection;
    vec4 shadowFactor;   // x: light kept in shadow; y: depth bias
};
layout(binding = 0) uniform sampler2D depthTarget;
layout(binding = 1) uniform sampler2D shadowMap;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 kept;

void main() {
    float depth = texture(depthTarget, uv).r;
    kept = vec4(1.0);
    if (depth >= 1.0) {
        return;
    }
    vec4 world = inverseViewProjection * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, depth, 1.0);
    vec4 shadow = shadowViewProjection * vec4(world.xyz / world.w, 1.0);
    vec3 s = shadow.xyz / shadow.w;
    vec2 at = vec2(s.x * 0.5 + 0.5, 0.5 - s.y * 0.5);
    if (at.x < 0.0 || at.x > 1.0 || at.y < 0.0 || at.y > 1.0) {
        return;
    }
    float caster = texture(shadowMap, at).r;
    if (caster < 1.0 && caster + shadowFactor.y < s.z) {
        kept = vec4(vec3(shadowFactor.x), 1.0);
    }
}
