<?xml version="1.0"?>
<!DOCTYPE a [<!ENTITY e "x">]>
<a xmlns:gml="http://www.opengis.net/gml/3.2"><gml:featureMember><b gml:id="i">&e;</b></gml:featureMember></a>
