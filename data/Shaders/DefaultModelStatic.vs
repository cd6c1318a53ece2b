#version 450
// The input signature of static model vertices: position, texture coordinate, normal,
// tangent and binormal.
layout(location = 0) in vec3 position;
layout(location = 6) in vec2 texcoord;
layout(location = 7) in vec3 normal;
layout(location = 8) in vec3 tangent;
layout(location = 9) in vec3 binormal;

out gl_PerVertex { vec4 gl_Position; };

void main() {
    gl_Position = vec4(position + 0.0 * (vec3(texcoord, 0.0) + normal + tangent + binormal), 1.0);
}
