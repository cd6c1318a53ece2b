#version 450
// The spirit's smoke: the premultiplied texture of sampler 0 times the particle's colour and
// the surface tint, softened where it nears the scene behind it. Sampler 1 holds the scene's
// depth (z / w, 1 the far value) when the camera draws a G-buffer; with nothing bound there it
// reads 0 and the smoke is drawn unsoftened.
layout(std140, row_major, binding = 1) uniform Surface {
    vec4 tint;
    vec4 softness;   // x: fade per unit of depth difference
};
layout(binding = 0) uniform sampler2D surfaceTexture;
layout(binding = 1) uniform sampler2D sceneDepth;

layout(location = 0) in vec2 uv;
layout(location = 1) in vec4 particleColour;
layout(location = 0) out vec4 colour;

void main() {
    float scene = texelFetch(sceneDepth, ivec2(gl_FragCoord.xy), 0).r;
    float soft = scene <= 0.0 ? 1.0 : clamp((scene - gl_FragCoord.z) * softness.x, 0.0, 1.0);
    colour = texture(surfaceTexture, uv) * particleColour * tint * soft;
}
