#version 450
// Ambient occlusion from the depth and normal targets, in view space. For the pixel's point
// p and normal n (the world normal turned by the view), each of the 18 kernel samples k
// (over the +z hemisphere) is turned into n's hemisphere by a frame rotated about n by a
// per-cell angle (noiseScale cells across the target), s = p + frame * k * radius. Seen from
// the eye, s is hidden when the surface on its ray lies nearer than s by more than bias and
// within radius of it. The result is 1 - strength * hidden / 18: 1 in the open, darker in
// creases. Far pixels (depth 1) are open.
layout(std140, row_major, binding = 1) uniform Occlusion {
    mat4 inverseProjection;   // 0
    mat4 projection;          // 64
    mat4 view;                // 128
    float noiseScale;         // 192: 256 cells
    float radius;             // 196: the material's
    float bias;               // 200: the material's
    float strength;           // 204: the material's
    vec4 kernel[18];          // 208
};
layout(binding = 0) uniform sampler2D depthTarget;
layout(binding = 1) uniform sampler2D normalTarget;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 open;

vec3 viewPoint(vec2 at, float depth) {
    vec4 p = inverseProjection * vec4(2.0 * at.x - 1.0, 1.0 - 2.0 * at.y, depth, 1.0);
    return p.xyz / p.w;
}

void main() {
    float depth = texture(depthTarget, uv).r;
    open = vec4(1.0);
    if (depth >= 1.0) {
        return;
    }
    vec3 p = viewPoint(uv, depth);
    vec3 n = normalize(mat3(view) * (texture(normalTarget, uv).xyz * 2.0 - 1.0));
    float angle = fract(sin(dot(floor(uv * noiseScale), vec2(12.9898, 78.233))) * 43758.5453) * 6.2831853;
    vec3 r = vec3(cos(angle), sin(angle), 0.0);
    if (abs(dot(r, n)) > 0.99) {
        r = vec3(0.0, 0.0, 1.0);
    }
    vec3 t = normalize(r - n * dot(r, n));
    mat3 frame = mat3(t, cross(n, t), n);
    float hidden = 0.0;
    for (int i = 0; i < 18; ++i) {
        vec3 s = p + frame * kernel[i].xyz * radius;
        vec4 clip = projection * vec4(s, 1.0);
        if (clip.w <= 0.0001) {
            continue;
        }
        vec2 at = vec2(clip.x / clip.w * 0.5 + 0.5, 0.5 - clip.y / clip.w * 0.5);
        float sceneDepth = texture(depthTarget, at).r;
        if (sceneDepth >= 1.0) {
            continue;
        }
        float scene = length(viewPoint(at, sceneDepth));
        float reach = length(s);
        if (scene < reach - bias && reach - scene < radius) {
            hidden += 1.0;
        }
    }
    open = vec4(1.0 - strength * hidden / 18.0);
}
