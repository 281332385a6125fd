*ZV_DIAGCROSS, grid of diagonal lines
45, 0,0, 0,1
135, 0,0, 0,1
