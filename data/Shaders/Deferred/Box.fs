#version 450
// A box light, added into the lighting pass's output inside its box (the unit box centred
// on the origin, placed by the world matrix whose inverse is given):
//   lit = albedo * colour * clamp(e / fadeDistance, 0, 1)
// with e = 0.5 - the largest |coordinate| of the surface point in the box's own space (its
// distance inside the nearest face) and colour squared by the caller.
layout(std140, row_major, binding = 1) uniform Light {
    mat4 inverseViewProjection;
    mat4 inverseWorld;
    vec4 colourFade;
};
layout(binding = 0) uniform sampler2D albedoTarget;
layout(binding = 1) uniform sampler2D depthTarget;
layout(binding = 2) uniform sampler2D normalTarget;
layout(binding = 3) uniform sampler2D luminanceTarget;

layout(location = 0) out vec4 lit;

void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    if (texelFetch(normalTarget, texel, 0).a == 0.0) {
        discard;
    }
    vec2 uv = (vec2(texel) + 0.5) / vec2(textureSize(depthTarget, 0));
    vec4 world = inverseViewProjection * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, texelFetch(depthTarget, texel, 0).r, 1.0);
    vec3 local = (inverseWorld * vec4(world.xyz / world.w, 1.0)).xyz;
    float inside = 0.5 - max(abs(local.x), max(abs(local.y), abs(local.z)));
    float fade = clamp(inside / max(colourFade.a, 1e-4), 0.0, 1.0);
    lit = vec4(texelFetch(albedoTarget, texel, 0).rgb * colourFade.rgb * fade, 0.0);
}
