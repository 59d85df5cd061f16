#version 330 core

// One instance per road segment, pointA to pointB in map metres (east, north).
in vec2 position;  // template: x 0..1 along the segment, y -0.5..0.5 across it
in vec2 pointA;
in vec2 pointB;
in uint way;  // the segment's way: its row of `styles`

uniform mat4 mvp;
uniform vec2 curr_location;
uniform mat4 map_rot;
uniform vec4 plane;  // A, B, C, D of the ground plane, or all zero
uniform samplerBuffer styles;  // per way: colour (red, green, blue) and width

flat out vec3 color;

void main()
{
    vec4 style = texelFetch(styles, int(way));
    color = style.rgb;
    float width = style.a;

    // Relative to the vehicle first: the map points are absolute UTM, and the
    // difference of two nearby floats is exact.
    vec2 a = pointA - curr_location;
    vec2 b = pointB - curr_location;
    vec2 along = b - a;
    float len = length(along);
    vec2 across = len > 0.0 ? vec2(-along.y, along.x) / len : vec2(0.0);
    vec2 p = a + position.x * along + position.y * width * across;

    // The map in viewer axes: east along +x, north along -z, on the ground.
    vec3 ground = vec3(p.x, 0.0, -p.y);
    // Counter-clockwise seen from above by the heading: the direction of travel comes to -z ...
    vec3 turned = (map_rot * vec4(ground, 1.0)).xyz;
    // ... and a quarter turn clockwise lays it on the LiDAR's forward axis, +x.
    vec3 vehicle = vec3(-turned.z, turned.y, turned.x);

    // Lay the band into the fitted ground plane: solve it for the height.
    if (plane != vec4(0.0) && abs(plane.y) > 1e-3)
        vehicle.y = -(plane.x * vehicle.x + plane.z * vehicle.z + plane.w) / plane.y;

    gl_Position = mvp * vec4(vehicle, 1.0);
}
