#version 330 core

// The quad covers clip space -1..1; it is shrunk so the canvas keeps its shape.
in vec3 vs_in_pos;

uniform vec2 scaleFactor;

// The canvas point of this vertex: x 0..4 image widths, y -0.2..1.2 image heights.
out vec2 canvasPos;

void main()
{
    canvasPos = vec2((vs_in_pos.x + 1.0) * 2.0, (vs_in_pos.y + 1.0) * 0.7 - 0.2);
    gl_Position = vec4(vs_in_pos.x * scaleFactor.x, vs_in_pos.y * scaleFactor.y, 0.0, 1.0);
}
