#version 450
// A directional light over the whole screen, added into the lighting pass's output:
//   lit = albedo * colour * max(N . L, 0), L = -normalize(direction),
// with colour already squared by the caller. Pixels with no surface (normal alpha 0) add
// nothing.
layout(std140, row_major, binding = 1) uniform Light {
    mat4 inverseViewProjection;
    vec4 direction;
    vec4 colour;
    vec4 eye;
};
layout(binding = 0) uniform sampler2D albedoTarget;
layout(binding = 1) uniform sampler2D depthTarget;
layout(binding = 2) uniform sampler2D normalTarget;
layout(binding = 3) uniform sampler2D luminanceTarget;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 lit;

void main() {
    vec4 packedNormal = texture(normalTarget, uv);
    if (packedNormal.a == 0.0) {
        discard;
    }
    vec3 n = normalize(packedNormal.xyz * 2.0 - 1.0);
    float diffuse = max(dot(n, -normalize(direction.xyz)), 0.0);
    lit = vec4(texture(albedoTarget, uv).rgb * colour.rgb * diffuse, 0.0);
}
