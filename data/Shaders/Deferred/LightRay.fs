#version 450
// A light shaft drawn into the forward colour, premultiplied by its coverage: brightest
// across the middle of each face, fading to its edges and towards its lower end, with
// drifting motes (a pattern scrolled by the offset) in it.
layout(std140, row_major, binding = 1) uniform Surface {
    vec4 tint;
};

layout(location = 0) in vec2 uv;
layout(location = 1) in vec3 local;
layout(location = 2) flat in vec4 colour;
layout(location = 3) flat in vec2 scroll;
layout(location = 0) out vec4 result;

float motes(vec2 at) {
    vec2 cell = floor(at * 12.0);
    float seed = fract(sin(dot(cell, vec2(12.9898, 78.233))) * 43758.5453);
    return step(0.92, seed);
}

void main() {
    float across = sin(clamp(uv.x, 0.0, 1.0) * 3.14159265);
    float along = clamp(local.y + 0.5, 0.0, 1.0);
    float coverage = colour.a * tint.a * across * (0.3 + 0.7 * along);
    coverage = clamp(coverage + motes(uv + scroll) * across * 0.3, 0.0, 1.0);
    result = vec4(colour.rgb * tint.rgb * coverage, coverage);
}
