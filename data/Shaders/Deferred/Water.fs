#version 450
// A water surface over the lit camera's scene, drawn into its forward colour (premultiplied).
// The scene point under the pixel is rebuilt from the G-buffer depth (sampler 3) through the
// inverse view-projection; d is how far the surface lies above it (a pixel with no scene
// behind counts as deep), and
//   t      = 1 - exp(-d / surface.x)
//   ripple = 1 + surface.z * (layer0 + layer1 - 1), the two layers of sampler 0 and 1 read at
//            uv * surface.y shifted by offset 0 and offset 1
//   colour = mix(shallowColor, deepColor, t), its rgb times ripple
layout(std140, row_major, binding = 1) uniform Water {
    mat4 projectionViewWorld;     // 0
    mat4 world;                   // 64
    vec4 shallowColor;            // 128
    vec4 deepColor;               // 144
    vec4 surface;                 // 160
    vec4 reserved;                // 176
    mat4 inverseViewProjection;   // 192
    vec2 padding0;                // 256
    vec2 offset0;                 // 264
    vec2 offset1;                 // 272
    vec2 padding1;                // 280
};
layout(binding = 0) uniform sampler2D layer0;
layout(binding = 1) uniform sampler2D layer1;
layout(binding = 3) uniform sampler2D depthTarget;

layout(location = 0) in vec2 uv;
layout(location = 1) in vec3 worldPosition;
layout(location = 0) out vec4 colour;

void main() {
    ivec2 texel = ivec2(gl_FragCoord.xy);
    ivec2 size = textureSize(depthTarget, 0);
    float d = 1e4;
    if (texel.x < size.x && texel.y < size.y) {
        float depth = texelFetch(depthTarget, texel, 0).r;
        if (depth < 1.0) {
            vec2 at = (vec2(texel) + 0.5) / vec2(size);
            vec4 scene = inverseViewProjection * vec4(2.0 * at.x - 1.0, 1.0 - 2.0 * at.y, depth, 1.0);
            d = max(worldPosition.y - scene.y / scene.w, 0.0);
        }
    }
    float t = 1.0 - exp(-d / max(surface.x, 1e-3));
    float ripple = 1.0 + surface.z * (texture(layer0, uv * surface.y + offset0).r +
                                      texture(layer1, uv * surface.y + offset1).r - 1.0);
    vec4 water = mix(shallowColor, deepColor, t);
    colour = vec4(water.rgb * ripple * water.a, water.a);
}
