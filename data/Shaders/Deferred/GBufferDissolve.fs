#version 450
// The G-buffer of a surface that dissolves: every fragment whose grain lies at or above the
// amount is cut away (amount 1 keeps the whole surface, 0 removes it), and the grains just
// below it glow in the edge colour. Where only one target is bound, the surface shows its
// albedo alone.
layout(std140, row_major, binding = 1) uniform Surface {
    vec3 edgeColour;
    float amount;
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

// A grain in [0, 1) per cell of a 32 x 32 grid over the texture coordinates.
float grain(vec2 at) {
    vec2 cell = floor(at * 32.0);
    return fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453);
}

void main() {
    float g = grain(uv);
    if (g >= amount) {
        discard;
    }
    float edge = 1.0 - smoothstep(0.0, 0.1, amount - g);
    albedo = texture(surfaceTexture, uv) * tint;
    depth = vec4(gl_FragCoord.z);
    normal = vec4(normalize(worldNormal) * 0.5 + 0.5, 1.0);
    glow = luminance + vec4(edgeColour * edge * step(amount, 0.999), 0.0);
}
