*ZV_VERTICAL, vertical lines
90, 0,0, 0,1
