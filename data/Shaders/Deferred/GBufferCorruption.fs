#version 450
// The G-buffer of a corrupted surface: two patterns of veins, each scrolled by its own offset,
// overgrow the surface from the centre of its texture out to the radius (0 leaves it clean,
// 1 covers it); the veins take the corruption colour and glow faintly in it.
layout(std140, row_major, binding = 1) uniform Surface {
    vec4 tint;
    vec4 corruptionColour;
};
layout(binding = 0) uniform sampler2D surfaceTexture;

layout(location = 0) in vec2 uv;
layout(location = 1) in vec3 worldNormal;
layout(location = 2) flat in vec4 offsets;
layout(location = 3) flat in float reach;
layout(location = 0) out vec4 albedo;
layout(location = 1) out vec4 depth;
layout(location = 2) out vec4 normal;
layout(location = 3) out vec4 glow;

// Thin bright lines where a wave pattern crosses zero.
float veins(vec2 at) {
    float wave = sin(at.x * 23.0 + sin(at.y * 17.0) * 2.0) * sin(at.y * 19.0 + sin(at.x * 13.0) * 2.0);
    return 1.0 - smoothstep(0.0, 0.25, abs(wave));
}

void main() {
    float covered = 1.0 - smoothstep(reach * 0.7, reach * 0.7 + 0.05, length(uv - 0.5));
    float web = max(veins(uv + offsets.xy), veins(uv * 1.7 + offsets.zw)) * covered;
    vec4 surface = texture(surfaceTexture, uv) * tint;
    albedo = mix(surface, corruptionColour, clamp(covered * 0.6 + web * 0.4, 0.0, 1.0));
    depth = vec4(gl_FragCoord.z);
    normal = vec4(normalize(worldNormal) * 0.5 + 0.5, 1.0);
    glow = vec4(corruptionColour.rgb * web * 0.5, 0.0);
}
