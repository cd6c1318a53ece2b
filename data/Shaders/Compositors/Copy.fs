#version 450
// The source as it stands; the material adds it (One, One) into a target cleared to black,
// keeping the target's alpha.
layout(binding = 0) uniform sampler2D source;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 copied;

void main() {
    copied = vec4(texture(source, uv).rgb, 0.0);
}
