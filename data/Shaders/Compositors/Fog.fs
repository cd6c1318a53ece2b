#version 450
// Fog over the lit image. The scene point is rebuilt from the depth target (a cleared depth
// of 1 counts as just short of the far plane), then
//   t         = clamp((distance to the camera - distanceRange.x) / (distanceRange.y - distanceRange.x), 0, 1)
//   byDistance = 1 - (1 - t)^distanceFalloff
//   h         = clamp((topHeight - y) / (topHeight - planeHeight), 0, 1)
//   byHeight  = h^heightFalloff          (1 below planeHeight, 0 above topHeight)
//   perturb   = 1 + perturbScale * (2 noise(xz * fogScale + offset) - 1)
//   amount    = clamp(byDistance * byHeight * perturb, 0, 1)
//   out       = mix(input, color.rgb, amount), the input's alpha kept
// noise is a smooth value noise of period 1 on the lattice.
layout(std140, row_major, binding = 1) uniform FogPass {
    mat4 inverseProjection;       // 0
    mat4 cameraWorld;             // 64
    mat4 inverseViewProjection;   // 128
    vec2 offset;                  // 192
    vec2 distanceRange;           // 200
    vec4 color;                   // 208
    float distanceFalloff;        // 224
    float perturbScale;           // 228
    vec2 heightFalloff;           // 232: x
    float topHeight;              // 240: the material's
    float planeHeight;            // 244
    float fogScale;               // 248
    float padding;                // 252
};
layout(binding = 0) uniform sampler2D inputImage;
layout(binding = 1) uniform sampler2D depthTarget;

layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 fogged;

float hash(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float noise(vec2 p) {
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 s = f * f * (3.0 - 2.0 * f);
    return mix(mix(hash(i), hash(i + vec2(1, 0)), s.x), mix(hash(i + vec2(0, 1)), hash(i + vec2(1, 1)), s.x), s.y);
}

void main() {
    vec4 image = texture(inputImage, uv);
    float depth = min(texture(depthTarget, uv).r, 0.99999);
    vec4 world = inverseViewProjection * vec4(2.0 * uv.x - 1.0, 1.0 - 2.0 * uv.y, depth, 1.0);
    vec3 point = world.xyz / world.w;
    vec3 eye = (cameraWorld * vec4(0.0, 0.0, 0.0, 1.0)).xyz;
    float span = max(distanceRange.y - distanceRange.x, 1e-4);
    float t = clamp((length(point - eye) - distanceRange.x) / span, 0.0, 1.0);
    float byDistance = 1.0 - pow(1.0 - t, max(distanceFalloff, 1e-4));
    float h = clamp((topHeight - point.y) / max(topHeight - planeHeight, 1e-4), 0.0, 1.0);
    float byHeight = pow(h, max(heightFalloff.x, 1e-4));
    float perturb = 1.0 + perturbScale * (2.0 * noise(point.xz * fogScale + offset) - 1.0);
    float amount = clamp(byDistance * byHeight * perturb, 0.0, 1.0);
    fogged = vec4(mix(image.rgb, color.rgb, amount), image.a);
}
