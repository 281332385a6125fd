*ZV_CROSS, grid of horizontal and vertical lines
0, 0,0, 0,1
90, 0,0, 0,1
