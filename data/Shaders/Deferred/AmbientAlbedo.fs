#version 450
// Ambient light: albedo times the ambient colour (squared by the caller), added into the
// lighting pass's output.
layout(std140, row_major, binding = 1) uniform Ambient {
    vec4 ambient;
};
layout(binding = 0) uniform sampler2D albedoTarget;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 lit;

void main() {
    lit = vec4(texture(albedoTarget, uv).rgb * ambient.rgb, 0.0);
}
