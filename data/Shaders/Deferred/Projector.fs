#version 450
// A projector, added into the lighting pass's output inside its frustum: the surface point
// rebuilt from the depth target goes through the projector's view-projection; where it lands
// inside (x, y in -1..1, depth 0..1) it takes albedo * projected texel * colour, the texel at
// (x * 0.5 + 0.5, 0.5 - y * 0.5).
layout(std140, row_major, binding = 1) uniform Light {
    mat4 inverseViewProjection;
    mat4 projection;
    vec4 colour;
};
layout(binding = 0) uniform sampler2D albedoTarget;
layout(binding = 1) uniform sampler2D depthTarget;
layout(binding = 2) uniform sampler2D projected;

layout(location = 0) out vec4 lit;

void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    float depth = texelFetch(depthTarget, texel, 0).r;
    if (depth >= 1.0) {
        discard;
    }
    vec2 uv = (vec2(texel) + 0.5) / vec2(textureSize(depthTarget, 0));
    vec4 world = inverseViewProjection * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, depth, 1.0);
    vec4 clip = projection * vec4(world.xyz / world.w, 1.0);
    vec3 p = clip.xyz / clip.w;
    if (clip.w <= 0.0 || abs(p.x) > 1.0 || abs(p.y) > 1.0 || p.z < 0.0 || p.z > 1.0) {
        discard;
    }
    vec3 slide = texture(projected, vec2(p.x * 0.5 + 0.5, 0.5 - p.y * 0.5)).rgb;
    lit = vec4(texelFetch(albedoTarget, texel, 0).rgb * slide * colour.rgb, 0.0);
}
