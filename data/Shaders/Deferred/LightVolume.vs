#version 450
// A light's volume model: positions only, through the matrix its light writes (the lit
// camera's view-projection times the volume's placement).
layout(location = 0) in vec3 position;

layout(std140, row_major, binding = 0) uniform Volume {
    mat4 projectionViewVolume;
};

out gl_PerVertex { vec4 gl_Position; };

void main() {
    gl_Position = projectionViewVolume * vec4(position, 1.0);
}
