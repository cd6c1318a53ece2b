#version 450
// A point light, added into the lighting pass's output where its volume covers:
//   lit = albedo * colour * (1 - d / radius)^2 * max(N . L, 0)   (0 beyond the radius)
// with d the distance from the light to the surface rebuilt from the depth target, L the
// direction to the light (N . L taken as 1 on the light itself) and colour squared by the
// caller. Pixels with no surface add nothing.
layout(std140, row_major, binding = 1) uniform Light {
    mat4 inverseViewProjection;
    vec4 positionRadius;
    vec4 colour;
    vec4 eye;
};
layout(binding = 0) uniform sampler2D albedoTarget;
layout(binding = 1) uniform sampler2D depthTarget;
layout(binding = 2) uniform sampler2D normalTarget;
layout(binding = 3) uniform sampler2D luminanceTarget;

layout(location = 0) out vec4 lit;

void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    vec4 packedNormal = texelFetch(normalTarget, texel, 0);
    if (packedNormal.a == 0.0) {
        discard;
    }
    vec2 uv = (vec2(texel) + 0.5) / vec2(textureSize(depthTarget, 0));
    vec4 world = inverseViewProjection * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, texelFetch(depthTarget, texel, 0).r, 1.0);
    vec3 toLight = positionRadius.xyz - world.xyz / world.w;
    float d = length(toLight);
    float falloff = clamp(1.0 - d / positionRadius.w, 0.0, 1.0);
    vec3 n = normalize(packedNormal.xyz * 2.0 - 1.0);
    float diffuse = d < 1e-4 ? 1.0 : max(dot(n, toLight / d), 0.0);
    lit = vec4(texelFetch(albedoTarget, texel, 0).rgb * colour.rgb * falloff * falloff * diffuse, 0.0);
}
