#version 450
// A compositor pass that inverts the colours of its input and keeps its alpha.
layout(binding = 0) uniform sampler2D source;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 colour;

void main() {
    vec4 texel = texture(source, uv);
    colour = vec4(vec3(1.0) - texel.rgb, texel.a);
}
