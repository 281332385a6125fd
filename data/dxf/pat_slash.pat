*ZV_SLASH, short slashes in rows
45, 0,0, 0,1.4142136, 0.7071068,-0.7071068
