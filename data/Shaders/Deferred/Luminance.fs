#version 450
// Glow: the G-buffer's luminance target added into the lighting pass's output.
layout(binding = 0) uniform sampler2D luminanceTarget;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 lit;

void main() {
    lit = vec4(texture(luminanceTarget, uv).rgb, 0.0);
}
