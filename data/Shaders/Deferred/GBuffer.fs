#version 450
// Writes the G-buffer: target 0 the albedo (the texture of sampler 0 times the tint),
// target 1 the depth z / w (1 is the far value), target 2 the world normal n * 0.5 + 0.5
// with alpha 1 where a surface was drawn, target 3 the luminance (glow). Where only one
// target is bound, the surface shows its albedo alone.
layout(std140, row_major, binding = 1) uniform Surface {
    vec4 tint;
    vec4 luminance;
};
layout(binding = 0) uniform sampler2D surfaceTexture;

layout(location = 0) in vec2 uv;
layout(location = 1) in vec3 worldNormal;
layout(location = 0) out vec4 albedo;
layout(location = 1) out vec4 depth;
layout(location = 2) out vec4 normal;
layout(location = 3) out vec4 glow;

void main() {
    albedo = texture(surfaceTexture, uv) * tint;
    depth = vec4(gl_FragCoord.z);
    normal = vec4(normalize(worldNormal) * 0.5 + 0.5, 1.0);
    glow = luminance;
}
