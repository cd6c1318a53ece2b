#version 450
// What was drawn forward over the lit image: the forward colour is premultiplied by its
// coverage (alpha), so  out = lit * (1 - forward.a) + forward.rgb.
layout(binding = 0) uniform sampler2D litImage;
layout(binding = 1) uniform sampler2D forwardColour;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
    vec4 lit = texture(litImage, uv);
    vec4 front = texture(forwardColour, uv);
    colour = vec4(lit.rgb * (1.0 - front.a) + front.rgb, 1.0);
}
