*ZV_DOT, dots in a square grid
0, 0,0, 0,1, 0,-1
