#version 450
// The input signature of skinned model vertices: the static attributes, then four joint
// indices and their weights.
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 texcoord;
layout(location = 7) in vec3 normal;
layout(location = 8) in vec3 tangent;
layout(location = 9) in vec3 binormal;
layout(location = 10) in uvec4 joints;
layout(location = 11) in vec4 weights;

out gl_PerVertex { vec4 gl_Position; };

void main() {
    vec3 unused = vec3(texcoord, 0.0) + normal + tangent + binormal + vec3(joints.xyz) + weights.xyz;
    gl_Position = vec4(position + 0.0 * unused, 1.0);
}
